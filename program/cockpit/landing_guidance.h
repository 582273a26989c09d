// The P64 guidance step: the roll and yaw targets that steer the horizontal velocity, the pitch
// that brakes the LM to the landing spot, the descent rate along the line of sight to the low
// gate, and the landing point designator's time.
#pragma once

// Once a frame while P64 runs.
void UpdateLandingGuidance();
// The landing point designator's angle (noun 64) and redesignation step, from the LM as the frame
// leaves it; once a frame while P64 runs, after the LM has moved and turned.
void UpdateLandingPointDesignator();
// The flight loop's name for the same step.
void UpdateNeedleAngles();
