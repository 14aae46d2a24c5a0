#pragma once
// Marks a coloured block that the player can drop into the column. It has no fields and does
// nothing; it only says what the object is.

#include "platform/world/object.h"

class renkliblokekleme : public eng::ComponentOf<renkliblokekleme> {};
