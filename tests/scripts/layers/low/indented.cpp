  #include "high/a.h"
