# Writes SITE/sw.js from TEMPLATE: the files it keeps for offline starts (FILES, in SITE) and a
# version made from their contents, so a changed game replaces the kept copy. Run with cmake -P.
set(digests "")
set(list "")
foreach(name IN LISTS FILES)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${digest}")
  string(APPEND list "  './${name}',\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 VERSION)
set(FILES_LIST "${list}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
