/*
 * Builds the exhibits' objects out of simple solids and hands each back as one painted mesh.
 * MakeExhibitModel finds the maker function for a kind in a table and gives it a random source
 * seeded from that kind and the caller's seed; some makers draw colours or proportions from it,
 * others ignore it. A maker sets the palette and surface, adds scaled and turned solids to a
 * ShapeModel, and calls Take for the joined mesh. The last argument of an Add is the cell that
 * colours the solid: an index into that maker's palette, or kPatternCell, so palette order and
 * cell numbers must change together.
 */
#include "ExhibitModels.h"

#include <cmath>
#include <functional>
#include <map>

#include "SeededRandom.h"

namespace vellora::content {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using shapes::kPatternCell;
using shapes::ShapeModel;

// Radius one, so a part's scale reads directly as its half-widths along X, Y and Z. The mesh is
// built on the first call and shared by every model after that, so callers must only read it.
const shapes::Mesh& Ball() {
    static const shapes::Mesh mesh = shapes::Sphere(1, 10, 14);
    return mesh;
}
// The radius of 0.5 makes the width one, which is why Stick scales X and Z by twice its radius.
const shapes::Mesh& Rod() {  // a cylinder one long, one wide, along Y from 0
    static const shapes::Mesh mesh = shapes::Cylinder(0.5f, 1, 10);
    return mesh;
}

// A rotation taking Z (the long axis of a part scaled long in Z) onto direction.
Quaternion Toward(Vector3 direction) {
    // Only the direction counts, since it is normalized here; callers pass unscaled vectors such
    // as {-0.5, 0, -1}. It must not be zero, which has no direction to turn to.
    return Quaternion::FromToRotation(Vector3(0, 0, 1), direction.normalized());
}
// A ball stretched between two points, thickness across.
void Limb(ShapeModel& m, Vector3 from, Vector3 to, float thickness, int cell) {
    // The ball is centred halfway and its half-length gets 0.3 of the thickness on top, so the
    // rounded ends run past both points and sink into the neighbouring parts. Points 0.4 apart at
    // thickness 0.05 give 0.2 + 0.015 = 0.215. The two points must differ.
    const Vector3 d = to - from;
    m.Add(Ball(), (from + to) * 0.5f, Toward(d),
          Vector3(thickness, thickness, d.magnitude() * 0.5f + thickness * 0.3f), cell);
}
// A rod of the given radius from a point along a direction.
void Stick(ShapeModel& m, Vector3 from, Vector3 to, float radius, int cell) {
    // Unlike Limb, this starts at the first point and ends exactly at the second, because Rod
    // begins at its own origin and is one long. The two points must differ.
    const Vector3 d = to - from;
    m.Add(Rod(), from, Quaternion::FromToRotation(Vector3(0, 1, 0), d.normalized()),
          Vector3(2 * radius, d.magnitude(), 2 * radius), cell);
}
// Serves for any small round blob, not just eyes: the butterfly's feeler tips, the giraffe's horn
// tip and the lion's tail tuft use it too.
void Eye(ShapeModel& m, Vector3 at, float size, int cell) {
    m.Add(Ball(), at, Vector3(size, size, size), cell);
}

PaintedModel Whale(SeededRandom&) {
    PaintedModel p;
    p.palette = {{0.22f, 0.33f, 0.5f, 1}, {0.82f, 0.86f, 0.9f, 1}, {0.04f, 0.04f, 0.06f, 1}};
    p.smoothness = 0.75f;
    p.depth = 0.16f;
    ShapeModel m;
    m.Add(Ball(), {0.05f, 0, 0}, {0.45f, 0.15f, 0.17f}, 0);
    // The pale belly is a second ball inside the body, moved down and 0.012 forward. Its front
    // reaches 0.142 where the body is about 0.141 deep, and it gains on the body further down, so
    // the colour changes along the flank. Small changes to either ball move that line or hide the
    // belly.
    m.Add(Ball(), {0.1f, 0.012f, -0.055f}, {0.36f, 0.13f, 0.11f}, 1);
    m.Add(Ball(), {-0.4f, 0, 0.03f}, Quaternion::AngleAxis(-10, Vector3(0, 1, 0)), {0.18f, 0.06f, 0.06f}, 0);
    // The tail's outline starts at its own origin, so the position given is the joint with the
    // tail stem, and the flukes reach back from there to x -0.72.
    m.Add(shapes::Extrude(
              {{0, 0}, {-0.08f, 0.12f}, {-0.2f, 0.2f}, {-0.16f, 0.06f}, {-0.2f, -0.08f}, {-0.08f, -0.06f}},
              0.04f),
          {-0.52f, 0, 0.05f}, {1, 1, 1}, 0);
    // Z is the long half-width, 0.1, and Toward swings it down and back.
    m.Add(Ball(), {0.14f, 0.12f, -0.1f}, Toward({-0.5f, 0, -1}), {0.03f, 0.02f, 0.1f}, 0);
    m.Add(Ball(), {0.05f, 0.02f, 0.16f}, Toward({-1, 0, 0.3f}), {0.02f, 0.03f, 0.07f}, 0);  // dorsal fin
    Eye(m, {0.33f, 0.1f, -0.01f}, 0.022f, 2);
    p.mesh = m.Take("Whale");
    return p;
}

PaintedModel Turtle(SeededRandom&) {  // seen from above
    PaintedModel p;
    p.palette = {
        {0.3f, 0.42f, 0.18f, 1}, {0.52f, 0.6f, 0.25f, 1}, {0.55f, 0.68f, 0.45f, 1}, {0.05f, 0.05f, 0.05f, 1}};
    p.smoothness = 0.55f;
    ShapeModel m;
    m.Add(Ball(), {0, 0, 0}, {0.3f, 0.14f, 0.24f}, 0);
    for (int i = 0; i < 6; ++i) {  // the shell's plates
        // Six plates at 60 degree steps. The ring's radii, 0.15 and 0.12, are half the shell's, so
        // the shell is 0.14 * sqrt(0.75) = 0.121 high under each plate, and plates topping out at
        // 0.145 all stand equally proud.
        const float a = 6.2831853f * float(i) / 6;
        m.Add(Ball(), {0.15f * std::cos(a), 0.1f, 0.12f * std::sin(a)}, {0.07f, 0.045f, 0.06f}, 1);
    }
    m.Add(Ball(), {0, 0.13f, 0}, {0.09f, 0.04f, 0.075f}, 1);
    m.Add(Ball(), {0.4f, 0.02f, 0}, {0.1f, 0.07f, 0.08f}, 2);
    Eye(m, {0.46f, 0.06f, 0.04f}, 0.015f, 3);
    Eye(m, {0.46f, 0.06f, -0.04f}, 0.015f, 3);
    for (const float side : {1.0f, -1.0f}) {
        // The sign goes into both the position and the direction, so the flippers mirror each
        // other instead of pointing the same way.
        m.Add(Ball(), {0.15f, 0, side * 0.28f}, Toward({0.6f, 0, side}), {0.06f, 0.025f, 0.16f}, 2);
        m.Add(Ball(), {-0.2f, 0, side * 0.22f}, Toward({-0.5f, 0, side}), {0.05f, 0.025f, 0.09f}, 2);
    }
    m.Add(Ball(), {-0.33f, 0, 0}, {0.06f, 0.02f, 0.025f}, 2);
    p.mesh = m.Take("Turtle");
    return p;
}

PaintedModel Butterfly(SeededRandom& random) {  // seen from above, head up the picture
    PaintedModel p;
    const Color wings[] = {{0.95f, 0.5f, 0.08f, 1}, {0.2f, 0.45f, 0.95f, 1}, {0.9f, 0.25f, 0.55f, 1}};
    // The bounds are the first and last index of wings, so a colour added there needs the upper
    // bound raised as well.
    const Color wing = wings[random.Range(0, 2)];
    // The hind wings take a lighter, yellower shade of the drawn colour: red and green move a
    // fifth of the way to one, and blue drops. Orange 0.95, 0.5, 0.08 becomes 0.96, 0.6, 0.048,
    // and no channel can pass one.
    p.palette = {wing,
                 Color(wing.r * 0.8f + 0.2f, wing.g * 0.8f + 0.2f, wing.b * 0.6f, 1),
                 {0.08f, 0.06f, 0.05f, 1},
                 {0.97f, 0.97f, 0.92f, 1}};
    p.smoothness = 0.35f;
    p.depth = 0.06f;
    ShapeModel m;
    m.Add(Ball(), {0, 0.03f, -0.02f}, {0.035f, 0.035f, 0.28f}, 2);
    m.Add(Ball(), {0, 0.03f, 0.3f}, {0.05f, 0.045f, 0.05f}, 2);
    const shapes::Mesh fore = shapes::Extrude(
        {{0.03f, 0.05f}, {0.16f, 0.32f}, {0.42f, 0.44f}, {0.48f, 0.3f}, {0.36f, 0.06f}, {0.12f, -0.02f}},
        0.012f);
    const shapes::Mesh hind = shapes::Extrude(
        {{0.03f, -0.02f}, {0.26f, 0.0f}, {0.36f, -0.2f}, {0.24f, -0.38f}, {0.1f, -0.34f}, {0.04f, -0.15f}},
        0.012f);
    // The outlines hold the right-hand wings only, and an X scale of -1 mirrors them. Heights
    // climb from hind wing 0.015 through fore wing 0.02 and dark tip 0.03 to white dot 0.04, so
    // that overlapping pieces do not share a plane and the dot shows on top.
    for (const float side : {1.0f, -1.0f}) {
        m.Add(fore, {0, 0.02f, 0}, {side, 1, 1}, 0);
        m.Add(hind, {0, 0.015f, 0}, {side, 1, 1}, 1);
        m.Add(Ball(), {side * 0.41f, 0.03f, 0.36f}, {0.05f, 0.01f, 0.04f}, 2);  // dark tips with white dots
        Eye(m, {side * 0.42f, 0.04f, 0.37f}, 0.015f, 3);
        m.Add(Ball(), {side * 0.25f, 0.025f, -0.24f}, {0.04f, 0.01f, 0.04f}, 2);
        Stick(m, {side * 0.01f, 0.04f, 0.33f}, {side * 0.1f, 0.04f, 0.5f}, 0.006f, 2);
        Eye(m, {side * 0.1f, 0.04f, 0.5f}, 0.014f, 2);
    }
    p.mesh = m.Take("Butterfly");
    return p;
}

PaintedModel BugBody(SeededRandom&) {  // the butterfly's body alone, where it is a part of its own
    PaintedModel p;
    p.palette = {{0.08f, 0.06f, 0.05f, 1}};
    p.smoothness = 0.5f;
    ShapeModel m;
    // Slightly fatter than the body inside Butterfly, 0.04 against 0.035.
    m.Add(Ball(), {0, 0.035f, -0.02f}, {0.04f, 0.04f, 0.29f}, 0);
    m.Add(Ball(), {0, 0.035f, 0.3f}, {0.055f, 0.05f, 0.055f}, 0);
    p.mesh = m.Take("BugBody");
    return p;
}

PaintedModel Balloon(SeededRandom&) {  // white: the material's colour paints it
    PaintedModel p;
    p.palette = {{1, 1, 1, 1}, {0.55f, 0.55f, 0.55f, 1}};
    p.smoothness = 0.85f;
    ShapeModel m;
    m.Add(Ball(), {0, 0, 0.12f}, {0.36f, 0.36f, 0.42f}, 0);
    // The solid is made along Y, so it is turned to stand up the picture. The scale applies before
    // the turn, which makes the middle number, 0.07, its height.
    m.Add(shapes::Cone(0.5f, 1, 10), {0, 0, -0.34f}, Quaternion::FromToRotation({0, 1, 0}, {0, 0, 1}),
          {0.09f, 0.07f, 0.09f}, 0);
    Stick(m, {0, 0, -0.34f}, {0.03f, 0, -0.6f}, 0.005f, 1);
    p.mesh = m.Take("Balloon");
    return p;
}

// A bunch of three balloons on strings gathered in one hand-hold.
PaintedModel Balloons(SeededRandom&) {
    PaintedModel p;
    p.palette = {
        {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.5f, 0.95f, 1}, {0.95f, 0.8f, 0.15f, 1}, {0.6f, 0.6f, 0.6f, 1}};
    p.smoothness = 0.85f;
    ShapeModel m;
    const Vector3 tops[3] = {{-0.2f, 0.05f, 0.2f}, {0.2f, 0.0f, 0.25f}, {0.0f, 0.1f, 0.38f}};
    // The loop index is also the palette cell, so the first three colours belong to the balloons
    // and cell 3 to the strings. Each string leaves from the balloon's lowest point, its centre
    // less the half-height of 0.19; change both together.
    for (int i = 0; i < 3; ++i) {
        m.Add(Ball(), tops[i], {0.16f, 0.16f, 0.19f}, i);
        Stick(m, tops[i] - Vector3(0, 0, 0.19f), {0, 0, -0.45f}, 0.005f, 3);
    }
    p.mesh = m.Take("Balloons");
    return p;
}

PaintedModel Giraffe(SeededRandom&) {  // side on, head to the right
    PaintedModel p;
    p.palette = {{0.25f, 0.16f, 0.1f, 1}, {0.05f, 0.04f, 0.04f, 1}};
    // Parts given kPatternCell take their look from the two spot colours, not from the palette,
    // which holds only the solid mane, hooves and eye.
    p.spotted = true;
    p.spotBase = Color(0.96f, 0.86f, 0.62f, 1);
    p.spotColour = Color(0.7f, 0.4f, 0.15f, 1);
    p.smoothness = 0.3f;
    p.depth = 0.14f;
    ShapeModel m;
    m.Add(Ball(), {-0.05f, 0, -0.02f}, Toward({1, 0, 0.2f}), {0.12f, 0.12f, 0.26f}, kPatternCell);
    for (const float x : {-0.22f, 0.1f})
        for (const float y : {-0.05f, 0.05f}) {
            // The foot lands 0.01 ahead of the hip, and the hoof below repeats that offset to stay
            // under the leg.
            Limb(m, {x, y, -0.05f}, {x + 0.01f, y, -0.48f}, 0.03f, kPatternCell);
            m.Add(Ball(), {x + 0.01f, y, -0.5f}, {0.03f, 0.03f, 0.02f}, 0);
        }
    Limb(m, {0.12f, 0, 0.05f}, {0.3f, 0, 0.42f}, 0.05f, kPatternCell);
    m.Add(Ball(), {0.38f, 0, 0.45f}, Toward({1, 0, -0.3f}), {0.05f, 0.05f, 0.11f}, kPatternCell);
    Stick(m, {0.32f, 0, 0.5f}, {0.31f, 0, 0.57f}, 0.008f, 0);
    Eye(m, {0.31f, 0, 0.575f}, 0.014f, 0);
    Eye(m, {0.4f, 0.045f, 0.47f}, 0.012f, 1);
    Limb(m, {0.13f, 0.01f, 0.15f}, {0.27f, 0.01f, 0.42f}, 0.02f, 0);  // the mane
    Limb(m, {-0.3f, 0, 0.02f}, {-0.36f, 0, -0.2f}, 0.012f, 0);
    p.mesh = m.Take("Giraffe");
    return p;
}

PaintedModel Fish(SeededRandom&) {  // a clownfish, side on
    PaintedModel p;
    p.palette = {{0.98f, 0.45f, 0.08f, 1}, {0.98f, 0.98f, 0.95f, 1}, {0.05f, 0.05f, 0.05f, 1}};
    p.smoothness = 0.7f;
    p.depth = 0.12f;
    ShapeModel m;
    m.Add(Ball(), {0, 0, 0}, {0.32f, 0.1f, 0.18f}, 0);
    // Each white band is a thin ball 0.104 deep, against a body depth of 0.087 at x 0.16 and 0.097
    // at x -0.08, so it shows through the orange on the side facing the visitor.
    for (const float x : {0.16f, -0.08f}) m.Add(Ball(), {x, 0, 0}, {0.035f, 0.104f, 0.17f}, 1);
    m.Add(shapes::Extrude({{0, 0}, {-0.2f, 0.16f}, {-0.16f, 0}, {-0.2f, -0.16f}}, 0.03f), {-0.28f, 0, 0},
          {1, 1, 1}, 0);
    m.Add(shapes::Extrude({{0.12f, 0.14f}, {-0.02f, 0.24f}, {-0.16f, 0.16f}, {-0.05f, 0.12f}}, 0.02f),
          {0, 0, 0}, {1, 1, 1}, 0);
    Eye(m, {0.24f, 0.06f, 0.04f}, 0.03f, 1);
    // The pupil's front reaches 0.101 and the white's only 0.09, which keeps the pupil in view.
    Eye(m, {0.25f, 0.085f, 0.04f}, 0.016f, 2);
    p.mesh = m.Take("Fish");
    return p;
}

PaintedModel Trees(SeededRandom& random) {  // a stand of three, side on
    PaintedModel p;
    p.palette = {{0.4f, 0.26f, 0.14f, 1}, {0.16f, 0.48f, 0.18f, 1}, {0.3f, 0.6f, 0.22f, 1}};
    p.smoothness = 0.2f;
    ShapeModel m;
    for (const float x : {-0.3f, 0.0f, 0.3f}) {
        // One draw per tree sets its height, and trunk and crown both follow it. At 0.8 the trunk
        // ends at -0.18 and the crown is centred at -0.17; at 1.1 they are at -0.06 and -0.065.
        // The trunk top thus stays hidden in the leaves.
        const float h = random.Range(0.8f, 1.1f);
        Stick(m, {x, 0, -0.5f}, {x, 0, -0.5f + 0.4f * h}, 0.04f, 0);
        m.Add(Ball(), {x, 0, -0.1f + 0.35f * (h - 1)}, {0.17f, 0.12f, 0.2f}, 1);
        m.Add(Ball(), {x + 0.06f, 0.05f, -0.02f + 0.35f * (h - 1)}, {0.1f, 0.09f, 0.11f}, 2);
    }
    p.mesh = m.Take("Trees");
    return p;
}

// Takes two X positions and two heights along Z; the legs stand at a fixed 0.06 either side of the
// middle, so the body should be deeper than that.
void FourLegs(ShapeModel& m, float front, float back, float top, float bottom, float width, int cell) {
    for (const float x : {back, front})
        for (const float y : {-0.06f, 0.06f}) Limb(m, {x, y, top}, {x, y, bottom}, width, cell);
}

PaintedModel Lion(SeededRandom&) {
    PaintedModel p;
    p.palette = {{0.86f, 0.64f, 0.32f, 1}, {0.55f, 0.3f, 0.12f, 1}, {0.05f, 0.04f, 0.03f, 1}};
    p.smoothness = 0.3f;
    ShapeModel m;
    m.Add(Ball(), {-0.05f, 0, 0}, {0.3f, 0.13f, 0.14f}, 0);
    FourLegs(m, 0.15f, -0.25f, -0.02f, -0.3f, 0.05f, 0);
    m.Add(Ball(), {0.28f, 0, 0.12f}, {0.16f, 0.1f, 0.18f}, 1);
    // The face is set forward to reach 0.13, past the mane's 0.1, so the larger mane frames it.
    m.Add(Ball(), {0.34f, 0.05f, 0.1f}, {0.09f, 0.08f, 0.09f}, 0);
    Eye(m, {0.38f, 0.12f, 0.14f}, 0.015f, 2);
    m.Add(Ball(), {0.43f, 0.1f, 0.08f}, {0.02f, 0.015f, 0.015f}, 2);
    Limb(m, {-0.33f, 0, 0.04f}, {-0.48f, 0, 0.14f}, 0.015f, 0);
    Eye(m, {-0.49f, 0, 0.15f}, 0.035f, 1);
    p.mesh = m.Take("Lion");
    return p;
}

PaintedModel Bear(SeededRandom&) {
    PaintedModel p;
    p.palette = {{0.95f, 0.95f, 0.92f, 1}, {0.05f, 0.05f, 0.06f, 1}};
    p.smoothness = 0.25f;
    ShapeModel m;
    m.Add(Ball(), {-0.05f, 0, 0}, {0.32f, 0.16f, 0.17f}, 0);
    FourLegs(m, 0.17f, -0.25f, -0.02f, -0.32f, 0.065f, 0);
    m.Add(Ball(), {0.32f, 0, 0.08f}, {0.12f, 0.1f, 0.1f}, 0);
    m.Add(Ball(), {0.42f, 0, 0.06f}, {0.07f, 0.06f, 0.05f}, 0);
    m.Add(Ball(), {0.49f, 0.01f, 0.07f}, {0.02f, 0.02f, 0.02f}, 1);
    Eye(m, {0.38f, 0.08f, 0.12f}, 0.014f, 1);
    m.Add(Ball(), {0.28f, 0.02f, 0.17f}, {0.03f, 0.02f, 0.03f}, 0);
    // The mesh name differs from the kind, which is "bear" in the table below.
    p.mesh = m.Take("Polar_Bear");
    return p;
}

PaintedModel Lantern(SeededRandom&) {  // a paper lantern hanging up the picture
    PaintedModel p;
    p.palette = {{0.85f, 0.12f, 0.1f, 1}, {0.85f, 0.65f, 0.2f, 1}};
    p.smoothness = 0.45f;
    ShapeModel m;
    const Quaternion up = Quaternion::FromToRotation({0, 1, 0}, {0, 0, 1});
    // Each profile point is a radius and a height, listed from top to bottom. Starting and ending
    // at radius 0 closes the lantern at both ends.
    m.Add(shapes::Lathe({{0, 0.36f},
                         {0.1f, 0.36f},
                         {0.28f, 0.26f},
                         {0.34f, 0},
                         {0.28f, -0.26f},
                         {0.1f, -0.36f},
                         {0, -0.36f}}),
          {}, up, {1, 1, 1}, 0);
    for (const float z : {-0.36f, 0.36f})
        m.Add(shapes::Cylinder(0.11f, 0.05f), {0, 0, z - 0.025f}, up, {1, 1, 1}, 1);
    // The paper is about 0.305 wide at these heights, so a ring of 0.3 plus its 0.012 thickness
    // shows as a thin rib.
    for (const float z : {-0.15f, 0.15f}) m.Add(shapes::Torus(0.3f, 0.012f), {0, 0, z}, up, {1, 1, 1}, 1);
    Stick(m, {0, 0, -0.39f}, {0, 0, -0.5f}, 0.012f, 1);
    // Left unturned, unlike the ribs, so the hanging ring faces the visitor.
    m.Add(shapes::Torus(0.05f, 0.012f), {0, 0, 0.45f}, Quaternion::identity(), {1, 1, 1}, 1);
    p.mesh = m.Take("Lantern");
    p.metallic = 0;
    return p;
}

// The lantern on a post: its set-up sinks the part 0.7 into the wall, and the lantern rises from there.
PaintedModel LampPost(SeededRandom& random) {
    PaintedModel p = Lantern(random);
    ShapeModel post;  // the post alone, then the lantern's own coloured vertices added as they are
    // The post runs along Y, out of the marker, and ends at 1.3, inside the lantern, whose paper
    // begins at 1.5 - 0.34 = 1.16. Cell 1 is the lantern's gold, because the lantern's palette is
    // the one kept.
    Stick(post, {0, 0, 0}, {0, 1.3f, 0}, 0.03f, 1);
    shapes::Mesh mesh = post.Take("LampPost");
    // Must be read before the lantern's vertices are appended: its indices count from 0 and are
    // shifted by the number of post vertices.
    const int base = int(mesh.positions.size());
    for (std::size_t i = 0; i < p.mesh.positions.size(); ++i) {
        mesh.positions.push_back(p.mesh.positions[i] + Vector3(0, 1.5f, 0));
        mesh.normals.push_back(p.mesh.normals[i]);
        mesh.uvs.push_back(p.mesh.uvs[i]);
    }
    for (int index : p.mesh.indices) mesh.indices.push_back(base + index);
    p.mesh = std::move(mesh);
    return p;
}

PaintedModel Pagoda(SeededRandom&) {
    PaintedModel p;
    p.palette = {{0.55f, 0.15f, 0.1f, 1}, {0.2f, 0.35f, 0.3f, 1}, {0.85f, 0.7f, 0.3f, 1}};
    p.smoothness = 0.4f;
    ShapeModel m;
    const Quaternion up = Quaternion::FromToRotation({0, 1, 0}, {0, 0, 1});
    float z = -0.5f;
    for (int storey = 0; storey < 5; ++storey) {
        // Storeys narrow from 0.16 at the bottom to 0.08 at the fifth, and the eaves scale with
        // them.
        const float w = 0.16f - 0.02f * float(storey);
        m.Add(shapes::Cylinder(w, 0.1f, 8), {0, 0, z}, up, {1, 1, 1}, 0);
        // The points given twice sit at the eave's corners. Move both of a pair together, or a new
        // slope opens between them.
        m.Add(shapes::Lathe({{w * 0.8f, 0.06f},
                             {w * 1.9f, 0},
                             {w * 1.9f, 0},
                             {w * 1.9f, -0.015f},
                             {w * 1.9f, -0.015f},
                             {w * 0.8f, 0}},
                            8),
              {0, 0, z + 0.12f}, up, {1, 1, 1}, 1);
        // Less than the 0.18 at which the roof's top edge sits, so the next storey starts slightly
        // inside the roof below.
        z += 0.17f;
    }
    m.Add(shapes::Cone(0.03f, 0.16f, 8), {0, 0, z - 0.05f}, up, {1, 1, 1}, 2);
    p.mesh = m.Take("Pagoda");
    return p;
}

PaintedModel Hand(SeededRandom&) {  // an open hand, fingers up the picture
    PaintedModel p;
    p.palette = {{0.93f, 0.72f, 0.58f, 1}};
    p.smoothness = 0.45f;
    ShapeModel m;
    m.Add(Ball(), {0, 0, -0.12f}, {0.18f, 0.07f, 0.2f}, 0);
    const float lengths[4] = {0.24f, 0.28f, 0.26f, 0.2f};
    for (int i = 0; i < 4; ++i) {
        // Fingers start at -0.12, -0.04, 0.04 and 0.12, and the tips lie 1.3 times as far out,
        // which spreads them.
        const float x = -0.12f + 0.08f * float(i);
        Limb(m, {x, 0, 0.04f}, {x * 1.3f, 0, 0.04f + lengths[i]}, 0.035f, 0);
    }
    Limb(m, {0.14f, 0, -0.15f}, {0.3f, 0, 0.02f}, 0.04f, 0);
    Limb(m, {0, 0, -0.3f}, {0, 0, -0.48f}, 0.11f, 0);
    p.mesh = m.Take("Hand");
    return p;
}

PaintedModel Coin(SeededRandom&) {
    PaintedModel p;
    p.palette = {{0.95f, 0.75f, 0.25f, 1}};
    p.metallic = 1;
    p.smoothness = 0.75f;
    ShapeModel m;
    // One unit thick: the part's scale flattens it.
    m.Add(shapes::Lathe({{0, 0.5f},
                         {0.4f, 0.5f},
                         {0.4f, 0.5f},
                         {0.5f, 0.3f},
                         {0.5f, -0.3f},
                         {0.4f, -0.5f},
                         {0.4f, -0.5f},
                         {0, -0.5f}},
                        24),
          {}, {1, 1, 1}, 0);
    p.mesh = m.Take("Coin");
    return p;
}

PaintedModel Rock(SeededRandom& random) {
    PaintedModel p;
    p.palette = {{0.55f, 0.52f, 0.48f, 1}, {0.42f, 0.4f, 0.37f, 1}};
    p.smoothness = 0.15f;
    ShapeModel m;
    m.Add(Ball(), {}, {0.45f, 0.22f, 0.3f}, 0);
    // The lumps reach 0.23 forward against the main ball's 0.22, enough to break its smooth
    // outline, and alternate between the two greys.
    for (int i = 0; i < 4; ++i)
        m.Add(Ball(), {random.Range(-0.3f, 0.3f), 0.05f, random.Range(-0.2f, 0.2f)},
              {random.Range(0.1f, 0.2f), 0.18f, random.Range(0.1f, 0.18f)}, i % 2);
    p.mesh = m.Take("Rock");
    return p;
}

// A vase, jar or bowl, glazed or in bronze, standing up the picture.
PaintedModel Vase(SeededRandom& random) {
    PaintedModel p;
    const Color glazes[] = {{0.55f, 0.72f, 0.6f, 1},
                            {0.12f, 0.25f, 0.6f, 1},
                            {0.72f, 0.38f, 0.22f, 1},
                            {0.62f, 0.46f, 0.25f, 1},
                            {0.92f, 0.9f, 0.84f, 1}};
    // The number picks the colour and also the special cases below: 3 is the bronze, with a
    // metallic surface, and 4 the pale glaze, with a blue band. Reordering glazes means changing
    // those tests.
    const int glaze = random.Range(0, 4);
    const Color band = glaze == 4 ? Color(0.15f, 0.25f, 0.65f, 1) : Color(0.95f, 0.9f, 0.75f, 1);
    p.palette = {glazes[glaze], band};
    p.metallic = glaze == 3 ? 1.0f : 0.0f;
    p.smoothness = glaze == 3 ? 0.55f : 0.8f;
    const float belly = random.Range(0.26f, 0.4f), neck = random.Range(0.08f, 0.16f);
    // At most 0.16 + 0.08 = 0.24, so the lip stays narrower than the slimmest belly, 0.26.
    const float shoulder = random.Range(0.0f, 0.25f), lip = neck + random.Range(0.03f, 0.08f);
    ShapeModel m;
    const Quaternion up = Quaternion::FromToRotation({0, 1, 0}, {0, 0, 1});
    m.Add(shapes::Lathe({{0, 0.5f},
                         {lip, 0.5f},
                         {lip, 0.5f},
                         {neck, 0.42f},
                         {neck * 1.1f, 0.3f},
                         {belly * 0.85f, shoulder + 0.08f},
                         {belly, shoulder - 0.12f},
                         {belly * 0.8f, -0.32f},
                         {belly * 0.55f, -0.46f},
                         {belly * 0.55f, -0.5f},
                         {belly * 0.55f, -0.5f},
                         {0, -0.5f}},
                        24),
          {}, up, {1, 1, 1}, 0);
    // Both bands follow the profile above: the belly is at full width at shoulder - 0.12 and has
    // shrunk to 0.88 of it at shoulder + 0.04. The rings sit just under those radii, so only their
    // outer edge shows; change the profile and these must follow.
    m.Add(shapes::Torus(belly * 0.97f, 0.012f, 24, 6), {0, 0, shoulder - 0.12f}, up, {1, 1, 1}, 1);
    m.Add(shapes::Torus(belly * 0.86f, 0.01f, 24, 6), {0, 0, shoulder + 0.04f}, up, {1, 1, 1}, 1);
    p.mesh = m.Take("Vase");
    // A turned vase stands out of the marker by its largest radius, so the depth follows the draw.
    p.depth = belly;
    return p;
}

}  // namespace

// A new kind needs a maker with the same signature and a row in this table. Names match exactly,
// including case. The table is built once and never changed, and each call has its own random
// source, so calls share no changing state.
PaintedModel MakeExhibitModel(const std::string& kind, std::uint32_t seed) {
    static const std::map<std::string, PaintedModel (*)(SeededRandom&), std::less<>> makers = {
        {"whale", Whale},     {"turtle", Turtle},     {"butterfly", Butterfly}, {"bugbody", BugBody},
        {"balloon", Balloon}, {"balloons", Balloons}, {"lamp", LampPost},       {"giraffe", Giraffe},
        {"fish", Fish},       {"trees", Trees},       {"lion", Lion},           {"bear", Bear},
        {"lantern", Lantern}, {"pagoda", Pagoda},     {"hand", Hand},           {"coin", Coin},
        {"rock", Rock},       {"vase", Vase}};
    // Seeded from the name asked for, even when the table lacks it and a vase is made instead.
    SeededRandom random(SeedFor(kind, seed));
    auto it = makers.find(kind);
    return (it == makers.end() ? Vase : it->second)(random);
}

}  // namespace vellora::content
