#pragma once
// ExhibitModels: the sample exhibits' objects (a whale, a turtle, a butterfly, a balloon, a giraffe, fish,
// trees, a lion, a bear, a lantern, a pagoda, a hand, vases...) joined from Shapes into one mesh each, with
// the palette and surface they are painted with. Objects are modelled side on in the marker's plane as
// their part sees it: X right, Z up the picture, Y out of it towards the visitor, about one unit across
// and centred on the origin, so a part's scale sets its size and they rise out of the marker.
//
// Ownership: returns values the caller owns. Thread safety: any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "Shapes.h"

namespace vellora::content {

struct PaintedModel {
    shapes::Mesh mesh;
    std::vector<engine::Color> palette;  // the solid cells
    bool spotted = false;                // the pattern cell holds patches of spotColour over spotBase
    engine::Color spotBase, spotColour;
    float metallic = 0, smoothness = 0.4f;
    float depth = 0.2f;  // how far it stands out of the marker, in its own units
};

// The model called kind ("whale", "turtle", ...; see the .cpp), varied by seed; a vase for a kind it does
// not know.
PaintedModel MakeExhibitModel(const std::string& kind, std::uint32_t seed);

}  // namespace vellora::content
