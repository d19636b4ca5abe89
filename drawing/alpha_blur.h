#pragma once

#include <QImage>

// Softens an Alpha8 mask in place as three box blurs of `radius` pixels do, one
// after the other, across and then down: close to a Gaussian blur of standard
// deviation `radius`, spread over 3 × `radius` pixels each way. Pixels beyond the
// mask's edges count as transparent; what the blur would spread past them is lost,
// so the mask should leave room for it. A radius of 0 changes nothing.
void BlurAlpha(QImage& mask, int radius);
