#include "Veltrix.Shared/SpectrumGradient.h"
