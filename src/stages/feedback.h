#pragma once
// The screens' answers to the player: effects that listen to the game's cues and read its state,
// and never change what it does. A run plays the same with them or without them.
//
//   RunEffects        the game scene: a hit flashes the screen's edge red, shakes the view and
//                     pops the heart; a coin or chest flies to the counter as "+N"; an extra life
//                     pulses the heart; a landing squashes the ball; the top of the column is
//                     celebrated, once a run; a steering button held through a knock-aside, which
//                     pushes no more, is drawn released; a hit and a chest vibrate the phone; the
//                     first coin asks that the saves be kept
//   StoreMarks        the store: a ring and a check on the selected skin, the select buttons of
//                     skins not owned shown disabled
//   ConnectionStatus  the connection check: a spinner and "Checking your connection…" while a
//                     probe is under way, the message line once none is
//
// Each scene builder wires its own with one call: forRun (run_effects.h), forStore
// (store_marks.h), forConnection (connection_status.h).

#include "stages/connection_status.h"
#include "stages/run_effects.h"
#include "stages/store_marks.h"
