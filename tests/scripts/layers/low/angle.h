#pragma once
// Only an inline function of the higher library: it compiles without linking it.
#include <high/inline_only.h>
inline int lowValue() { return highValue(); }
