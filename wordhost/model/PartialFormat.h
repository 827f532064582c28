// A format of which only some properties are given. One type serves three uses: a change (only the
// given properties are written), the common format of a span (a property the span does not share
// is left unset) and find criteria (every given property must match).
#pragma once

#include <optional>

namespace wordhost {

// What the automation layer reports for a property that differs across a span.
constexpr long kUndefined = 9999999;

// Derived lists its properties in a static ForEachProperty(f), calling f(&Full::x, &Derived::x)
// for each, where Derived::x is a std::optional of Full::x's type.
template <class Derived, class Full>
class PartialFormat {
 public:
  // Every property given, with the format's value.
  static Derived Of(const Full& full) {
    Derived partial;
    Derived::ForEachProperty(
        [&](auto fullMember, auto partialMember) { partial.*partialMember = full.*fullMember; });
    return partial;
  }

  // Whether two whole formats agree on every property.
  static bool Same(const Full& a, const Full& b) {
    bool same = true;
    Derived::ForEachProperty(
        [&](auto fullMember, auto) { same = same && a.*fullMember == b.*fullMember; });
    return same;
  }

  // Whether two partial formats give the same properties, with the same values.
  bool SameAs(const Derived& other) const {
    bool same = true;
    Derived::ForEachProperty([&](auto, auto partialMember) {
      same = same && self().*partialMember == other.*partialMember;
    });
    return same;
  }

  bool IsEmpty() const {
    bool empty = true;
    Derived::ForEachProperty(
        [&](auto, auto partialMember) { empty = empty && !(self().*partialMember); });
    return empty;
  }

  void ApplyTo(Full& full) const {
    Derived::ForEachProperty([&](auto fullMember, auto partialMember) {
      if (self().*partialMember) full.*fullMember = *(self().*partialMember);
    });
  }

  bool Matches(const Full& full) const {
    bool matches = true;
    Derived::ForEachProperty([&](auto fullMember, auto partialMember) {
      const auto& wanted = self().*partialMember;
      matches = matches && (!wanted || *wanted == full.*fullMember);
    });
    return matches;
  }

  // Unsets every property whose value differs from the format's; folding in each format of a span
  // leaves what the whole span shares.
  void KeepCommonWith(const Full& full) {
    Derived::ForEachProperty([&](auto fullMember, auto partialMember) {
      auto& common = static_cast<Derived&>(*this).*partialMember;
      if (common && !(*common == full.*fullMember)) common.reset();
    });
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace wordhost
