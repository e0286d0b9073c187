#include "model/cachecontrol.h"

#include "model/generationobjects.h"

using CacheControls = GenerationObjects<CCacheControl>;

void SetGenerationCacheControls(CCacheControl* orvel, CCacheControl* pellar) { CacheControls::Set(orvel, pellar); }
CCacheControl* GetOrvelCacheControl() { return CacheControls::Orvel(); }
CCacheControl* GetPellarCacheControl() { return CacheControls::Pellar(); }
