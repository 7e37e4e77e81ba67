/*
 * Supplies one header-only inline function returning 1, so includers need no linked library.
 */
#pragma once
inline int highValue() { return 1; }
