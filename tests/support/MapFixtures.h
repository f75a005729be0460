#pragma once

#include "document/WaterMap.h"

/// A loaded map with every cell of both grids dry and all heights 0.
inline kelvarin::WaterMap dryMap() {
    kelvarin::WaterMap map;
    map.MapLoaded = true;
    map.HighRes.fill(kelvarin::NoWater);
    map.LowRes.fill(kelvarin::NoWater);
    return map;
}
