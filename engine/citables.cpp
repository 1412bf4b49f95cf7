#include "citables.h"
