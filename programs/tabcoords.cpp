#include "vpftable.h"

int main() { return 0; }
