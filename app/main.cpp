#include "app/glyphane_app.h"

int main(int argc, char** argv)
{
    return theApp.InitInstance(argc, argv);
}
