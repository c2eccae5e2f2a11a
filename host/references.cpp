/*
 * Keeps references and their back-links in step: ReplaceReference changes a slot and both targets'
 * dependents lists, and DeleteAllRefs empties slots through it. RemapDir remembers clones by
 * source, so a target met twice is cloned once. The interface methods are inert defaults.
 */
#include "host/references.h"

#include <algorithm>

BaseInterface* InterfaceServer::GetInterface(Interface_ID) {
  return nullptr;
}

Interface_ID BaseInterface::InterfaceId() {
  return Interface_ID(0, 0);
}

int BaseInterface::InterfaceVersion() {
  return 0;
}

void BaseInterface::BeginUse() {}

void BaseInterface::EndUse() {}

bool BaseInterface::EndsWithServer() {
  return true;
}

void BaseInterface::DeleteInterface() {}

BaseInterface* BaseInterface::CopyInterface() {
  return nullptr;
}

void BaseInterface::InterfaceChanged() {}

RefResult ReferenceMaker::ReplaceReference(int i, ReferenceTarget* target, int deleteOld) {
  if (i < 0 || i >= NumRefs()) return REF_FAIL;
  ReferenceTarget* old = GetReference(i);
  if (old == target) return REF_SUCCEED;
  // Done first, so that the slot no longer points to old if it is deleted below.
  SetReference(i, target);
  if (target != nullptr) target->dependents.push_back(this);
  if (old != nullptr) {
    auto& makers = old->dependents;
    // Removes one entry only: a maker holding old in two slots stays listed once, which keeps old
    // alive.
    makers.erase(std::find(makers.begin(), makers.end(), this));
    if (deleteOld && makers.empty()) old->DeleteThis();
  }
  return REF_SUCCEED;
}

void ReferenceMaker::DeleteAllRefs() {
  for (int i = 0; i < NumRefs(); ++i)
    ReplaceReference(i, nullptr, 1);
}

ReferenceTarget* RemapDir::CloneRef(ReferenceTarget* from) {
  if (from == nullptr) return nullptr;
  auto found = clones.find(from);
  if (found != clones.end()) return found->second;
  ReferenceTarget* clone = from->Clone(*this);
  // A null clone is not recorded, so a later call tries again.
  if (clone != nullptr) clones.emplace(from, clone);
  return clone;
}

ReferenceTarget* RemapDir::FindMapping(ReferenceTarget* from) const {
  auto found = clones.find(from);
  return found != clones.end() ? found->second : nullptr;
}

void RemapDir::RemoveMapping(ReferenceTarget* from) {
  clones.erase(from);
}

ReferenceTarget::~ReferenceTarget() = default;

void ReferenceTarget::BaseClone(ReferenceTarget*, ReferenceTarget*, RemapDir&) {}
