/*
 * Gives the thread count Qt finds ideal, never below 1.
 */
#include "glyphane/run_resources.h"

#include <QThread>

#include <algorithm>

unsigned CoreCount()
{
    return static_cast<unsigned>(std::max(1, QThread::idealThreadCount()));
}
