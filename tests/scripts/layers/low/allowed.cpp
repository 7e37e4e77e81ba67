#include <QtCore/QString>
#include <sys/stat.h>
#include <vector>
#include "low/ok.h"
#include <low/ok.h>
  #  include<low/ok.h>
// #include "high/a.h"
