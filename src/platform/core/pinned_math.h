#pragma once
// The sine and cosine of the game's own, the same on every build. Box2D turns bodies with sinf,
// cosf and sincosf, and the game turns children with them; the C libraries of the desktop (glibc)
// and of the browser (emscripten's musl) compute them with different code, whose results differ in
// the last bit for some angles, and one bit is enough for a replay to go another way. So the
// program defines those three functions itself (pinned_math.cpp): every call, the game's and
// Box2D's (whose shared library is bound to the program's definitions first), takes this code.
// Double precision throughout, rounded once to float, with no fused multiply-add (the build says
// -ffp-contract=off): IEEE arithmetic gives the same bits on every machine.

namespace eng {

float pinnedSin(float x);
float pinnedCos(float x);

/// Something the engine calls, so that the program always links the definitions in.
int pinnedMathLinked();

}  // namespace eng
