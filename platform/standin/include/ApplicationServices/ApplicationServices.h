// Stand-in umbrella header; Launch Services is all that is used of it.
#pragma once

#include <CoreServices/CoreServices.h>
