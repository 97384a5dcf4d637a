#pragma once
// Everything a generator's source needs: settings, reporter, run context, registry, frame, limits.
#include "core/Frame.h"
#include "core/GeneratorSpec.h"
#include "core/Limits.h"
#include "core/Registry.h"
#include "core/Reporter.h"
#include "core/RunContext.h"
#include "core/Settings.h"
#include "text/Fields.h"
#include "text/Sheet.h"
