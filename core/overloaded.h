// One visitor out of several lambdas, for std::visit over the messages, intents and view changes.
#pragma once

namespace vexal {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace vexal
