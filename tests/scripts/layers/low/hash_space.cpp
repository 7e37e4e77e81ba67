# include "high/a.h"
