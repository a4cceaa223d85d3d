/*
 * Rewrites the upload question with the current bundle's name when the popup is enabled, and
 * passes either choice on to the editor, which does the upload. Without an editor the choices do
 * nothing.
 */
#include "devmode/UploadPopupController.h"

#include "cloud/BundleTransformData.h"
#include "devmode/DevelopModeController.h"
#include "engine/ui/Text.h"

namespace vellora {

void UploadPopupController::OnEnable() {
    if (!isInit) {
        if (TargetOSButtonText) TargetOSButtonText->text = "AOS Platform 업로드";
        isInit = true;
    }
    if (!editor || !DescriptionText) return;
    const auto& data = editor->targetBundleTransformData();
    if (!data || !data->RootData) return;
    // A root without a name counts as empty, leaving only the fixed wording.
    DescriptionText->text = data->RootData->Name().value_or(std::string()) +
                            "의 BundleTransformData.json 파일을\n업로드 하시겠습니까?";
}

void UploadPopupController::UploadDataForTargetOS() {
    if (editor) editor->UpdateTransformDataForTargetOS();
}

void UploadPopupController::UploadDataForBothOS() {
    if (editor) editor->UploadBundleTransformFile();
}

}  // namespace vellora
