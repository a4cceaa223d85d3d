/*
 * Captures a live object tree as pose records, merges downloaded records into them and puts the
 * recorded poses back on the tree. A capture or DeserializeObject fills the lists,
 * UpdateBundleTransformData decides which records join ChangeTransformData, and
 * SetupObjectTransform applies those. Applying and resetting everything both start with ApplyRoot,
 * which must succeed before the tree is walked. Each record decides for itself whether an object
 * is its own, so the loops here only offer candidates and stop at the first match.
 */
#include "cloud/BundleTransformData.h"

#include "cloud/JsonReader.h"
#include "cloud/JsonWriter.h"
#include "cloud/TransformDataSupport.h"
#include "engine/core/GameObject.h"
#include "engine/json/Json.h"
#include "engine/services/Debug.h"

namespace vellora {

namespace {

// The object and all its descendants, inactive ones included, each before its children.
std::vector<engine::Transform*> PreOrder(const engine::Transform& root) {
    // The root lands at index 0, which the capture constructor relies on to skip it.
    std::vector<engine::Transform*> out;
    root.gameObject()->VisitPreOrder(true, [&](const engine::GameObject& object) {
        out.push_back(object.transform());
        return true;
    });
    return out;
}

using ElementList = std::vector<std::shared_ptr<TargetTransformElementData>>;

// Null and a missing key both read as an empty list; null entries are left out.
bool ReadElements(const engine::Json& document, const char* key, ElementList& out, std::string& error) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) return true;
    if (!it->is_array()) {
        error = std::string(key) + ": expected an array, found " + it->type_name();
        return false;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        const engine::Json& entry = (*it)[i];
        if (entry.is_null()) continue;
        // The label uses the index in the document, with nulls counted: for [null, {...}] the
        // second entry is labelled "ChildTransformDatas[1]" although it would be the first record
        // kept.
        auto record = TargetTransformElementData::FromObjectData(
            entry, &error, std::string(key) + "[" + std::to_string(i) + "]");
        // Records read before the failing one stay in out; DeserializeObject then drops the whole
        // object, so no caller sees a partial list.
        if (!record) return false;
        out.push_back(std::make_shared<TargetTransformElementData>(std::move(*record)));
    }
    return true;
}

engine::Json WriteElements(const ElementList& records) {
    engine::Json array = engine::Json::array();
    for (const auto& record : records) array.push_back(record->GetObjectData());
    return array;
}

}  // namespace

// A null root leaves the same state as the default constructor, and ApplyRoot then returns null,
// so applying does nothing.
BundleTransformData::BundleTransformData(engine::Transform* rootTransform, const std::string& imageFileName) {
    if (rootTransform == nullptr) return;
    RootData.emplace(rootTransform->name(), imageFileName, rootTransform->localPosition(),
                     rootTransform->localRotation(), rootTransform->localScale(), 0);
    const auto tree = PreOrder(*rootTransform);
    // Starts at 1 because tree[0] is the root, already held by RootData. Every later entry is a
    // descendant, so its parent() is there to be named.
    for (std::size_t i = 1; i < tree.size(); ++i) {
        const engine::Transform* child = tree[i];
        ChildTransformDatas.push_back(std::make_shared<TargetTransformElementData>(
            child->name(), detail::RemoveClone(child->parent()->name()), child->GetSiblingIndex(),
            child->localPosition(), child->localRotation(), child->localScale(), 0));
    }
    for (const auto& record : ChildTransformDatas) {
        if (record->Version() >= 1) ChangeTransformData.push_back(record);
    }
    bundleTransform_ = rootTransform;
}

// Builds into a fresh object and returns it only when each part has been read; fail fills error if
// the caller passed one and gives null. The result has no live root, so SetupObjectTransform and
// AllResetTransformData do nothing on it. It serves as the downloaded side of a merge, or for
// matching single objects.
std::unique_ptr<BundleTransformData> BundleTransformData::DeserializeObject(std::string_view json,
                                                                            std::string* error) {
    std::string reason;
    auto fail = [&](std::string why) -> std::unique_ptr<BundleTransformData> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const std::optional<engine::Json> document = JsonReader::Parse(json, &reason);
    if (!document) return fail("not JSON: " + reason);
    if (!document->is_object())
        return fail(std::string("expected an object, found ") + document->type_name());

    auto data = std::make_unique<BundleTransformData>();
    const auto root = document->find("RootData");
    if (root != document->end() && !root->is_null()) {
        data->RootData = TargetTransformRootData::FromObjectData(*root, &reason);
        // Reached only when a root record is present, so an empty result here means a bad record
        // and not a missing one.
        if (!data->RootData) return fail(reason);
    }
    if (!ReadElements(*document, "ChildTransformDatas", data->ChildTransformDatas, reason))
        return fail(reason);
    if (!ReadElements(*document, "ChangeTransformData", data->ChangeTransformData, reason))
        return fail(reason);
    return data;
}

// Writes all three keys each time, with an absent root as null, which DeserializeObject reads back
// as absent. A record shared by both lists is written out in full in each.
std::string BundleTransformData::ToJson() const {
    engine::Json document = engine::Json::object();
    document["RootData"] = RootData ? RootData->GetObjectData() : engine::Json(nullptr);
    document["ChildTransformDatas"] = WriteElements(ChildTransformDatas);
    document["ChangeTransformData"] = WriteElements(ChangeTransformData);
    return JsonWriter::Write(document);
}

void BundleTransformData::UpdateBundleTransformData(const BundleTransformData* downloaded) {
    if (downloaded == nullptr || !RootData) return;
    const TargetTransformRootData* downloadedRoot = downloaded->RootData ? &*downloaded->RootData : nullptr;
    // The root comparison guards the whole merge: when it fails, no child is looked at, so records
    // of another bundle cannot slip in through matching child names.
    if (!RootData->IsCompareData(downloadedRoot)) return;
    // The result is not needed, since ApplyRoot applies RootData whether or not the download
    // changed it.
    RootData->UpdateData(downloadedRoot);

    for (const auto& local : ChildTransformDatas) {
        for (const auto& remote : downloaded->ChildTransformDatas) {
            // The first downloaded record that matches settles the local one, newer or not. A
            // local record at version 1 that meets version 3 is updated and queued for applying;
            // one that meets version 1 stays as it is, and the search still ends.
            if (!local->IsCompareData(remote.get())) continue;
            if (local->UpdateData(remote.get())) {
                engine::Debug::Log("zmt -- Update :: " + local->Name().value_or("") +
                                   ", Version: " + std::to_string(local->Version()) + " -- ");
                ChangeTransformData.push_back(local);
            }
            break;
        }
    }
}

// Dereferences the live root without a test, so call it only after ApplyRoot has returned
// non-null. The list is built anew for each call and follows objects added or removed since the
// capture.
std::vector<engine::Transform*> BundleTransformData::LiveTree() const {
    return PreOrder(*bundleTransform_);
}

// A missing root returns quietly, while a missing RootData or a different name is logged as an
// error. In either case nothing has been moved yet, and callers must stop on null.
engine::Transform* BundleTransformData::ApplyRoot() {
    engine::Transform* root = bundleTransform_.get();
    if (root == nullptr) return nullptr;
    const std::string rootName = detail::RemoveClone(root->name());
    if (!RootData || RootData->Name() != rootName) {
        engine::Debug::LogError(
            "The Name of RootObject is different from the Name of BundleTransformData. :: " + rootName);
        return nullptr;
    }
    RootData->SetupObjectTransform(root);
    engine::Debug::Log("zmt -- SetupObjectTransform -- RootData Name: " + rootName +
                       ", Version: " + std::to_string(RootData->Version()));
    return root;
}

void BundleTransformData::SetupObjectTransform() {
    if (ApplyRoot() == nullptr) return;
    const auto tree = LiveTree();
    // Each record poses at most one object, the first in pre-order that it accepts. A record that
    // no live object matches is passed over without a log line.
    for (const auto& record : ChangeTransformData) {
        for (engine::Transform* object : tree) {
            if (!record->SetupObjectTransform(object)) continue;
            engine::Debug::Log(
                "zmt -- SetupObjectTransform -- childTransform Name: " + record->Name().value_or("") +
                ", Version: " + std::to_string(record->Version()));
            break;
        }
    }
}

// EditData returning true means the record took the object, which ends the search. An object that
// no record matches changes nothing.
void BundleTransformData::EditTransformData(const engine::Transform* object) {
    if (RootData && RootData->EditData(object)) return;
    for (const auto& record : ChildTransformDatas) {
        if (record->EditData(object)) return;
    }
}

// Works on the given object alone, without ApplyRoot, so it needs no live root and checks no root
// name.
void BundleTransformData::ResetTransformData(engine::Transform* object) {
    if (RootData && RootData->SetupObjectTransform(object)) return;
    for (const auto& record : ChildTransformDatas) {
        if (record->SetupObjectTransform(object)) return;
    }
}

void BundleTransformData::AllResetTransformData() {
    if (ApplyRoot() == nullptr) return;
    const auto tree = LiveTree();
    // Walks all child records rather than ChangeTransformData, so objects whose records never
    // changed in a merge are put back too.
    for (const auto& record : ChildTransformDatas) {
        for (engine::Transform* object : tree) {
            if (record->SetupObjectTransform(object)) break;
        }
    }
}

}  // namespace vellora
