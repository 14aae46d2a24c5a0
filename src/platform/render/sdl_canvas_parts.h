#pragma once
// What the files of the SDL canvas share: the quad a copy is drawn as, and a colour as a key.

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/core/types.h"

namespace eng::canvas_parts {

inline uint32_t packRgb(Color c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

/// The index pattern of a quad's two triangles, over the corners quadOf gives.
inline constexpr int kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

/// The corners of a copy of source (in a texture of textureW x textureH pixels) onto rect, its
/// colours times tint: top left, top right, bottom left, bottom right.
inline std::array<SDL_Vertex, 4> quadOf(const SDL_Rect& source, int textureW, int textureH, const SDL_FRect& rect,
                                        Color tint) {
    const float u0 = float(source.x) / float(textureW), v0 = float(source.y) / float(textureH);
    const float u1 = float(source.x + source.w) / float(textureW), v1 = float(source.y + source.h) / float(textureH);
    const SDL_Color c{tint.r, tint.g, tint.b, tint.a};
    return {SDL_Vertex{{rect.x, rect.y}, c, {u0, v0}}, SDL_Vertex{{rect.x + rect.w, rect.y}, c, {u1, v0}},
            SDL_Vertex{{rect.x, rect.y + rect.h}, c, {u0, v1}},
            SDL_Vertex{{rect.x + rect.w, rect.y + rect.h}, c, {u1, v1}}};
}

}  // namespace eng::canvas_parts
