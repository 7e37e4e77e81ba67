#include<high/a.h>
