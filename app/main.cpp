/*
 * Calls HoldInterrupts before anything of the application runs; RunApplication's result becomes
 * the exit code.
 */
#include "app/glyphane_app.h"

#include "platform/interrupts.h"

int main(int argc, char** argv)
{
    HoldInterrupts();
    return RunApplication(argc, argv);
}
