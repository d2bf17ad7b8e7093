// What the defaults depend on in the graphical mode: the primary screen's size and the clock.
#pragma once

#include "settings/defaults.h"

// The primary screen's size (0 by 0 without a screen) and the current local date value.
DefaultsEnvironment currentDefaultsEnvironment();
