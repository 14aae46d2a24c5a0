# The game's two fonts cut down to the characters it can draw (tools/web/font_glyphs.py): 45 KB
# instead of 1.47 MB, for the browser's download. The desktop build cuts them too, for the test that
# every text the game shows is in them (tests/fonts_test.cpp); the desktop program keeps the whole
# fonts. topkule_cut_fonts(DIR) makes DIR/DejaVuSans.ttf and DIR/DejaVuSans-Bold.ttf through the
# target topkule_fonts.
find_program(TOPKULE_PYFTSUBSET pyftsubset REQUIRED)  # Debian's fonttools
find_program(TOPKULE_PYTHON3 NAMES python3 REQUIRED)

function(topkule_cut_fonts dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  set(glyphs ${dir}/glyphs.txt)
  # The list is rewritten only when its characters change: the fonts are cut again only then.
  add_custom_command(OUTPUT ${glyphs}.stamp
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                     COMMAND ${TOPKULE_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web/font_glyphs.py ${CMAKE_SOURCE_DIR}/src ${glyphs}
                     COMMAND ${CMAKE_COMMAND} -E touch ${glyphs}.stamp
                     BYPRODUCTS ${glyphs}
                     DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/tools/web/font_glyphs.py
                     VERBATIM)
  set(cut "")
  foreach(font DejaVuSans DejaVuSans-Bold)
    # The browser's SDL_ttf has no HarfBuzz: it draws glyph by glyph, kerned through FreeType from
    # the kern table alone. So the kern table stays and the shaping tables go.
    add_custom_command(OUTPUT ${dir}/${font}.ttf
                       COMMAND ${TOPKULE_PYFTSUBSET} ${CMAKE_SOURCE_DIR}/assets/fonts/${font}.ttf
                               --text-file=${glyphs} --output-file=${dir}/${font}.ttf
                               --legacy-kern --drop-tables+=GPOS,GSUB,GDEF,MATH --notdef-outline
                       DEPENDS ${glyphs}.stamp ${CMAKE_SOURCE_DIR}/assets/fonts/${font}.ttf
                       VERBATIM)
    list(APPEND cut ${dir}/${font}.ttf)
  endforeach()
  add_custom_target(topkule_fonts ALL DEPENDS ${cut})
endfunction()
