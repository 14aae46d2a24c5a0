#pragma once
// An empty component: no fields and no behaviour. (The ball controller's rewarded advert handle
// of the same name is unrelated.)

#include "platform/object.h"

class ödüllüreklam : public eng::ComponentOf<ödüllüreklam> {};
