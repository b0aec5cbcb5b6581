// Paths as text, for the rooms above the platform layer: the conversions
// live in src/systeme, which alone knows the system's form of a path.
#pragma once

#include "systeme/chemin_texte.h"
