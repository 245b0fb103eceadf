// The program's entry point: everything happens in the start-up module.
#include "app/startup.h"

int main(int argc, char** argv)
{
    return ilvor::startup::main(argc, argv);
}
