#pragma once
// The GL entry points, for engine/render's own files only: no header outside engine/render includes this.
#include <epoxy/gl.h>
