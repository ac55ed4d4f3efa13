// The search proper: every itinerary the rules allow, one leg at a time.
//
// A partial route is a label: where its current leg began (line, boarding
// position, boarding station), its changes on foot and its time, at a layer
// (its number of legs). What a partial route can still become depends only
// on where its leg began, its changes and its layer, so of all partial routes
// with the same three only the quickest matter; every move adds a leg, so
// the layers are settled one after the other. Among equally quick partial
// routes the slots' tie rules pick by the order in which a depth-first walk
// of the rules (boarding places, then connections, in table order; a
// place's routes ending there before the ones going on) meets them: each
// label keeps the first and the last such route, for the FewestChanges and
// the Fastest slot.
#pragma once

namespace ruvex::search {

// Runs the search over the prepared tables and bounds and offers the best
// route for each slot to the slots (after the same-place routes they hold).
void SearchLayers();

}  // namespace ruvex::search
