// The lumiko executable: hands the command line to the driver.
#include <cstdio>

#include "driver/exit_request.h"

int main(int, char**) {
    std::fputs("Lumiko: the driver is not built yet.\n", stderr);
    return 1;
}
