#include "launcher/zebpick.h"

int main() { return ZebPickMain(); }
