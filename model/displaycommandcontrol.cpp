/*
 * Keeps the program's one pair of command controllers in GenerationObjects, so callers can fetch
 * either generation's controller without holding a pointer themselves.
 */
#include "model/displaycommandcontrol.h"

#include "model/generationobjects.h"

using CommandControls = GenerationObjects<CDisplayCommandControl>;

void SetGenerationCommandControls(CDisplayCommandControl* orvel, CDisplayCommandControl* pellar)
{
    CommandControls::Set(orvel, pellar);
}
CDisplayCommandControl* GetOrvelCommandControl() { return CommandControls::Orvel(); }
CDisplayCommandControl* GetPellarCommandControl() { return CommandControls::Pellar(); }
