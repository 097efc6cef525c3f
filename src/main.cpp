// The lumiko executable: hands the command line to the driver and returns its exit status.
#include "driver/driver.h"

int main(int argc, char** argv) { return lumiko::run(argc, argv); }
