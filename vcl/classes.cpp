/*
 * Implements TComponent ownership: a component joins its owner's list when constructed, and
 * destroying it frees the components it owns, newest first, before it leaves its owner's list.
 * Each insertion and removal is reported to the owner through Notification, and csLoading and
 * csDestroying are kept in the component's state set.
 */
#include "vcl/classes.h"

#include <algorithm>
#include <string>

#include "vcl/form_resource.h"

void TPersistent::PublishProperties(TPublisher&) {}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set before the owned components are freed, so Notification overrides and children can already
  // see csDestroying on this owner.
  mComponentState.Include(csDestroying);
  DestroyComponents();
  if (mOwner != nullptr) mOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
  mComponentState.Include(csDestroying);
}

// Terminates only because each child's destructor calls RemoveComponent on this owner, which
// shrinks the list.
void TComponent::DestroyComponents() {
  // Each component leaves this list as it is destroyed; the last created goes first.
  while (!mComponents.empty()) mComponents.back()->Free();
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  // The first match in insertion order wins when names repeat.
  for (TComponent* Component : mComponents)
    if (Component->Name == AName) return Component;
  return nullptr;
}

void TComponent::Loaded() {
  mComponentState.Exclude(csLoading);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::PublishMembers(TMemberTable&) {}

void TComponent::PublishProperties(TPublisher& Publisher) {
  TPersistent::PublishProperties(Publisher);
  Publisher.Integer("Tag", [this](int Value) { Tag = Value; });
}

void TComponent::SetLoading(bool Loading) {
  if (Loading)
    mComponentState.Include(csLoading);
  else
    mComponentState.Exclude(csLoading);
}

void TComponent::InsertComponent(TComponent* AComponent) {
  mComponents.push_back(AComponent);
  AComponent->mOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto Found = std::find(mComponents.begin(), mComponents.end(), AComponent);
  // A component that is not in the list is ignored, and no Notification is sent for it.
  if (Found == mComponents.end()) return;
  mComponents.erase(Found);
  AComponent->mOwner = nullptr;
  Notification(AComponent, opRemove);
}
