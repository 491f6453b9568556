// What a price is paid in. The values are those of the worlds file and the sprites of the price tags.
#pragma once

namespace game {

enum class Currency { coins = 0, gems = 1, ad = 2 };  // ad: one watched rewarded advertisement

}  // namespace game
