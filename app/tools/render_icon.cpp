// glyphane-render-icon OUT.png: writes the window's icon as the PNG that is
// installed into the hicolor theme, so that the desktop's menu shows the very
// picture the window draws.
#include "app/res/app_icon.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphane-render-icon OUT.png\n");
        return 2;
    }
    if (!AppIconImage().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "glyphane-render-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
