#include "tests/game/npc/NpcTestWorld.h"
