// The framework's object model: TObject, small set types, TPersistent and TComponent with
// ownership. Portable C++ over the platform layer; nothing here touches a window.
//
// Destroying components: call Free() (or let the owner do it). Free() first runs the virtual
// BeforeDestruction() while the object is still whole, which is where a windowed control
// destroys its window, so its own WM_DESTROY handler runs. A plain `delete` still destroys the
// window, but from a base-class destructor, where a derived class's handlers no longer run.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TPublisher;
class TMemberTable;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The class's own name; forms read from a resource must return the class name it names.
  virtual std::string ClassName() const { return "TObject"; }
  // Runs BeforeDestruction, then deletes the object (which must come from new). Written here, so
  // that a plain TObject needs no more of the framework than this header.
  void Free() {
    BeforeDestruction();
    delete this;
  }
  virtual void BeforeDestruction() {}
};

// A set over an enumeration with fewer than 32 values (Delphi's `set of`).
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E Item : Items) Include(Item);
  }
  constexpr bool Contains(E Item) const { return (mBits & Bit(Item)) != 0; }
  constexpr TSet& Include(E Item) {
    mBits |= Bit(Item);
    return *this;
  }
  constexpr TSet& Exclude(E Item) {
    mBits &= ~Bit(Item);
    return *this;
  }
  constexpr bool Empty() const { return mBits == 0; }
  constexpr std::uint32_t Bits() const { return mBits; }
  constexpr TSet operator+(TSet Other) const { return FromBits(mBits | Other.mBits); }
  constexpr TSet operator-(TSet Other) const { return FromBits(mBits & ~Other.mBits); }
  constexpr TSet operator*(TSet Other) const { return FromBits(mBits & Other.mBits); }
  constexpr TSet& operator+=(TSet Other) { return *this = *this + Other; }
  constexpr TSet& operator-=(TSet Other) { return *this = *this - Other; }
  friend constexpr bool operator==(TSet A, TSet B) { return A.mBits == B.mBits; }

 private:
  static constexpr std::uint32_t Bit(E Item) {
    return std::uint32_t{1} << static_cast<unsigned>(Item);
  }
  static constexpr TSet FromBits(std::uint32_t Bits) {
    TSet Result;
    Result.mBits = Bits;
    return Result;
  }
  std::uint32_t mBits = 0;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An object whose properties can be read from a form resource.
class TPersistent : public TObject {
 public:
  std::string ClassName() const override { return "TPersistent"; }
  // Publishes the properties by name with typed setters; a derived class calls the inherited
  // one first and adds its own.
  virtual void PublishProperties(TPublisher& Publisher);
};

enum TComponentStateItem { csLoading, csDestroying };
using TComponentState = TSet<TComponentStateItem>;
enum TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  // Frees the owned components in reverse order of creation, then leaves the owner.
  ~TComponent() override;
  std::string ClassName() const override { return "TComponent"; }
  void BeforeDestruction() override;

  std::string Name;
  int Tag = 0;

  TComponent* Owner() const { return mOwner; }
  const std::vector<TComponent*>& Components() const { return mComponents; }
  int ComponentCount() const { return static_cast<int>(mComponents.size()); }
  TComponent* FindComponent(const std::string& AName) const;
  TComponentState ComponentState() const { return mComponentState; }

  // Called once after the component's properties have been read from a resource.
  virtual void Loaded();
  // Told when an owned component is inserted or removed.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // A root (a form) publishes its fields and event handlers here, by name, for the reader.
  virtual void PublishMembers(TMemberTable& Table);
  void PublishProperties(TPublisher& Publisher) override;

  // Used by the resource reader.
  void SetLoading(bool Loading);

 protected:
  // Frees the owned components, the last created first.
  void DestroyComponents();

 private:
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  TComponent* mOwner = nullptr;
  std::vector<TComponent*> mComponents;
  TComponentState mComponentState;
};
