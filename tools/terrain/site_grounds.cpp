// The landing sites as the published surveys describe them, to scale around where the crews' LMs
// stood. Each landmark is placed by its bearing and distance from that place, which here is where
// the guidance sets the LM down from Approach P64: TouchdownShortfall east of the scenario's
// target. Massifs whose near flanks lie within the coarse tile stand at their true place and
// height, cut off at its edge; those wholly beyond it are drawn at its rim as they look from the
// site.
//
// Sources, each figure taken where two agree:
// - The Preliminary Science Reports of Apollo 11 (NASA SP-214, 1969), 12 (SP-235, 1970), 14
//   (SP-272, 1971), 15 (SP-289, 1972), 16 (SP-315, 1972) and 17 (SP-330, 1973): the sites' maps,
//   the craters' sizes and depths, the distances walked or driven.
// - The Apollo Lunar Surface Journal (E. M. Jones, NASA History Office, 1995 on): the crews' own
//   landmarks; Little West crater, 30 m wide, about 60 m east of Tranquility Base and West crater
//   about 400 m east; the Lunar Module on the north-west rim of Surveyor crater about 160 m from
//   Surveyor III; Cone crater 1.1 km east-north-east of Antares; Station 4 of Apollo 16 on Stone
//   Mountain 4.3 km from the LM.
// - The crews' technical debriefings (NASA MSC, 1969 to 1972), as the Journal and the science
//   reports quote them: Little West 70 to 80 ft across and 15 to 20 ft deep, rocks on its walls
//   and floor; the Apollo 14 crew on the Fra Mauro ridges.
// - The Apollo 14 press kit (NASA, 1971) with SP-272: the Fra Mauro formation's ridges radial to
//   the Imbrium basin, a few hundred feet high, undulating valleys between them; Cone crater
//   1,000 ft across and 250 ft deep on the ridge east of the site.
// - The Apollo Mission Reports (NASA MSC, 1969 to 1973) with the Journal: the sun's elevation at
//   each landing, 10.8 degrees at Apollo 11, 5.1 at 12, 10.3 at 14 (Apollo 13 planned for the
//   same), 12.2 at 15, 11.9 at 16 and 13.0 at 17.
// - The IAU Gazetteer of Planetary Nomenclature (IAU WGPSN, 1973 on): Surveyor crater 200 m wide
//   and 12 m deep, Surveyor III near its east rim; Head crater 120 m wide,
//   Middle Crescent at 3.00 S, 23.44 W; Flag crater at 8.97 S, 15.45 E, 240 m wide, Plum 30 m on
//   its south-east rim; South Ray at 9.15 S, 15.38 E, 680 m wide; Camelot at 20.19 N, 30.73 E, 610
//   m wide; Mons Hadley at 26.5 N, 4.7 E, 4.6 km high and 25 km across; Mons Hadley Delta at 25.8
//   N, 3.8 E, 3.5 km high.
// - D. E. Wilhelms et al., Apollo Over the Moon: A View From Orbit (NASA SP-362, 1978): South Ray
//   6.2 km south-west of the Apollo 16 LM and 143 m deep; the light mantle at the South Massif's
//   foot; the Lee-Lincoln scarp across the Taurus-Littrow valley floor.
// - The Lunar Reconnaissance Orbiter Camera's site releases (Arizona State University, 2009 on):
//   the LMs' latitudes and longitudes, Cone crater 340 m wide, Hadley Rille about 1.5 km wide and
//   300 m deep, the South Massif's 2,200 m relief, the Lee-Lincoln scarp running north-north-west.
// - The NASA Lunar Topophotomaps of the sites (Defense Mapping Agency, 1974 and 1975: 43D1S1 for
//   Taurus-Littrow, 78D2S1 for Descartes) and the USGS pre-mission geologic maps (I-708 for Fra
//   Mauro): the massifs' and scarps' bearings from the sites; the South Massif west-south-west of
//   the Apollo 17 LM, 16 km across, at 20.0 N, 30.4 E; Stone Mountain south of the Apollo 16 LM.
#include "tools/terrain/site_grounds.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr float Metres(float m) { return m / MetresPerWorldUnit; }
constexpr float Degrees(float d) { return d * std::numbers::pi_v<float> / 180; }

// The height the scenarios' starts are given above, where each landing point is levelled.
constexpr float SiteHeight = 5;
// The LM's span (its footpads stand about 11 units from its middle): the ground levelled under it
// and kept free of random craters about the target and the touchdowns, so that beyond it the LM
// stands among the site's own small craters, as the crews found them.
constexpr float LevelledRadius = 15;
constexpr float LandingClear = 15;
// The guidance's touchdowns fall up to about 210 units short of the target (README).
constexpr float TouchdownShortfall = 300;

LevelledSpot LandingSpot(float x, float z) {
  return {x, z, LevelledRadius, SiteHeight, LandingClear, TouchdownShortfall};
}

// Where the LM stands after Approach P64 to the target at x, z; the landmarks are placed from it,
// in metres east and north.
struct Stand {
  float x, z;
  GroundPoint At(float east, float north) const { return {x + Metres(east), z + Metres(north)}; }
  // `distance` metres along `bearing`, degrees from north through east.
  GroundPoint Toward(float bearing, float distance) const {
    return At(distance * std::sin(Degrees(bearing)), distance * std::cos(Degrees(bearing)));
  }
};

Stand StandFor(float targetX, float targetZ) { return {targetX + ApproachTouchdown, targetZ}; }

NamedCrater Crater(GroundPoint at, float diameter, float depth, int boulders, bool rays) {
  return {at.x, at.z, Metres(diameter / 2), depth, boulders, rays};
}

Mountain Massif(GroundPoint at, float rx, float rz, float angle, float height) {
  return {at.x, at.z, Metres(rx), Metres(rz), angle, Metres(height)};
}

constexpr float Across = std::numbers::pi_v<float> / 2;  // crests running north and south

// Apollo 13 never landed; its target was the Fra Mauro ground that Apollo 14 then reached: Cone
// crater on the ridge east-north-east, the Fra Mauro formation's ridges running north and south,
// radial to the Imbrium basin, 1.6 km apart, with undulating valleys between them. The maps give
// them a few hundred feet; here 50 m, the highest at which the ground where the guidance sets
// down from P63 stays under 6 degrees.
SiteGround FraMauro(std::string_view mission, unsigned seed, float x, float z) {
  const Stand lm = StandFor(x, z);
  const GroundPoint cone = lm.Toward(72, 1100);
  return {mission,
          seed,
          0.5f,
          0,
          0,
          -3.645f,
          -17.471f,
          {LandingSpot(x, z)},
          {Crater(cone, 340, 0.22f, 60, true)},
          // Cone crater stands on a ridge about 100 m above the site.
          {Massif(cone, 900, 600, Across, 90)},
          {},
          {},
          {Metres(50), Metres(1600), Across},
          {},
          {},
          10.3f};
}

const std::vector<SiteGround>& Sites() {
  static const std::vector<SiteGround> sites = [] {
    std::vector<SiteGround> all;
    // Tranquility Base: a smooth mare; Little West just east of the LM, 30 m wide and some 6 m
    // deep, blocks on its walls, the largest crater the crew saw from the LM; West crater and its
    // boulders farther east, up-range, where the crew flew over them.
    const Stand a11 = StandFor(349.0f, 768.3f);
    all.push_back({"Apollo 11",
                   11,
                   0.15f,
                   0,
                   0,
                   0.674f,
                   23.473f,
                   {LandingSpot(349.0f, 768.3f)},
                   {Crater(a11.At(400, 0), 185, 0.17f, 90, false),
                    Crater(a11.At(60, 0), 30, 0.22f, 12, false)},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   10.8f});
    // The Ocean of Storms at the Snowman: the LM on Surveyor crater's north-west rim, Surveyor III
    // near the shallow crater's east rim, on the inner slope that faces the LM, about 160 m away,
    // standing tilted on that slope as it landed (its middle kept at the crater's own height,
    // where the scenarios stand it, and no random crater under its pads); Head crater, the
    // Snowman's head, west-south-west; Middle Crescent north-west, where the crew looked down on
    // blocks. The ground, strewn with the Snowman's ejecta, more cratered than Tranquility Base.
    const Stand a12 = StandFor(1020.7f, 896.6f);
    const GroundPoint surveyor = a12.Toward(131, 160);
    all.push_back({"Apollo 12",
                   12,
                   0.45f,
                   0,
                   0,
                   -3.012f,
                   -23.422f,
                   {LandingSpot(1020.7f, 896.6f),
                    LandingSpot(1020.7f, 882.8f),
                    {surveyor.x, surveyor.z, 1, std::nullopt, 40, 0}},
                   {Crater(a12.Toward(155, 125), 200, 0.06f, 40, false),
                    Crater(a12.Toward(235, 130), 120, 0.15f, 12, false),
                    Crater(a12.At(-545, 364), 380, 0.13f, 40, false)},
                   {},
                   {},
                   {},
                   {},
                   {},
                   {},
                   5.1f});
    all.push_back(FraMauro("Apollo 13", 13, 965.5f, 1034.5f));
    all.push_back(FraMauro("Apollo 14", 14, 1034.5f, 1000.0f));
    // Hadley: the mare plain; the rille coming north-east along Hadley Delta's foot, turning north
    // at the Elbow to pass west of the LM, then bending north-west; Hadley Delta south, its summit
    // beyond the coarse tile; Mons Hadley far to the east-north-east.
    const Stand a15 = StandFor(1000.0f, 1069.0f);
    Rille hadley{{}, Metres(700), Metres(300)};
    for (const auto& [east, north] : {std::pair{-7000.0f, -7600.0f},
                                      {-5200.0f, -5600.0f},
                                      {-3300.0f, -3900.0f},
                                      {-2000.0f, -3000.0f},
                                      {-1700.0f, -1800.0f},
                                      {-1900.0f, -300.0f},
                                      {-1600.0f, 1200.0f},
                                      {-2000.0f, 2800.0f},
                                      {-2600.0f, 4600.0f},
                                      {-3800.0f, 6600.0f},
                                      {-5200.0f, 8000.0f}})
      hadley.path.push_back(a15.At(east, north));
    all.push_back({"Apollo 15",
                   15,
                   0.3f,
                   0,
                   0,
                   26.132f,
                   3.634f,
                   {LandingSpot(1000.0f, 1069.0f)},
                   {},
                   {Massif(a15.At(4500, -10100), 8000, 6500, 0, 3500)},
                   {Massif(a15.At(29000, 11200), 12500, 12500, 0, 4600)},
                   {hadley},
                   {},
                   {},
                   {},
                   12.2f});
    // The Cayley plain in the Descartes highlands: Flag crater west with Plum on its rim and Spook
    // between it and the LM; North Ray crater and Smoky Mountain north, Stone Mountain south, South
    // Ray's bright rays from the south-west.
    const Stand a16 = StandFor(1069.0f, 965.5f);
    all.push_back({"Apollo 16",
                   16,
                   0.8f,
                   0,
                   0,
                   -8.973f,
                   15.501f,
                   {LandingSpot(1069.0f, 965.5f)},
                   {Crater(a16.At(-1530, 90), 270, 0.17f, 20, false),
                    Crater(a16.At(-1530 + 95, 90 - 95), 30, 0.2f, 8, false),
                    Crater(a16.At(-780, 40), 340, 0.12f, 10, false),
                    Crater(a16.At(0, 4600), 1000, 0.23f, 0, true),
                    Crater(a16.At(-3620, -5370), 680, 0.2f, 0, true)},
                   {Massif(a16.At(500, -6000), 4000, 2800, 0, 550),
                    Massif(a16.At(-1000, 7500), 4000, 2000, 0, 450)},
                   {},
                   {},
                   {},
                   {},
                   {},
                   11.9f});
    // Taurus-Littrow: the valley floor; the South Massif west-south-west with the light mantle
    // spread north-east from its foot, the North Massif north, the Sculptured Hills north-east;
    // Camelot crater west; the Lee-Lincoln scarp across the valley farther west, its west side up.
    const Stand a17 = StandFor(1034.5f, 1034.5f);
    const GroundPoint scarp = a17.At(-5000, 0);
    const GroundPoint mantle = a17.At(-4500, -3500);
    all.push_back({"Apollo 17",
                   17,
                   0.35f,
                   0,
                   0,
                   20.191f,
                   30.772f,
                   {LandingSpot(1034.5f, 1034.5f)},
                   {Crater(a17.At(-1195, -30), 610, 0.12f, 60, false)},
                   {Massif(a17.At(0, 6300), 9000, 2800, 0, 2000),
                    Massif(a17.At(-10600, -5800), 8000, 8000, 0, 2200),
                    Massif(a17.At(5500, 3500), 3000, 2500, 0, 900)},
                   {},
                   {},
                   {},
                   {{scarp.x, scarp.z, Degrees(110), Metres(14000), Metres(80), Metres(300)}},
                   {{mantle.x, mantle.z, Metres(3200), Metres(1800), Degrees(45), 0.35f}},
                   13.0f});
    // The race course runs low over a smooth plain that stays just under 118 units, the height
    // of the race's best score, from the start beyond x = 1600 to the finish area at x < 400,
    // z > 1500.
    all.push_back({"LM Race", 98, 0.05f, 108, 117.5f, 0, 0, {}, {}, {}, {}, {}, {}, {}, {}});
    return all;
  }();
  return sites;
}

}  // namespace

const SiteGround& SiteGroundFor(std::string_view mission) {
  for (const SiteGround& site : Sites())
    if (site.mission == mission) return site;
  throw std::runtime_error("no ground for the mission " + std::string(mission));
}
