// The cloud data writer against the real cloud emulator on loopback: where each platform's documents
// land, the bytes stored, the log lines of each upload's outcome and the MD5 the storage reports.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/BundleTransformData.h"
#include "cloud/GoogleFirebaseDataSet.h"
#include "engine/Engine.h"
#include "tests/src/cloud/CloudDataFixture.h"

namespace {

using vellora::BundleTransformData;
using vellora::GoogleFirebaseDataSet;
using TargetOS = vellora::GoogleFirebaseDataSet::TargetOS;

constexpr const char* kSuccess = "업로드 성공하였습니다.";
constexpr const char* kAndroidDocument = "TransformData/android/SP/m-sg-12.json";
constexpr const char* kIosDocument = "TransformData/iOS/SP/m-sg-12.json";
constexpr const char* kAndroidList = "TransformData/ImageTargetListAOS.json";
constexpr const char* kIosList = "TransformData/ImageTargetListIOS.json";

// base64 of the 16-byte MD5, as the storage reports it.
std::string Md5Base64(const std::string& bytes) {
    // The buffer takes the largest digest OpenSSL can produce; MD5 fills 16 bytes of it and length
    // reports that, so just those bytes are encoded below.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a
    // terminating NUL. For 16 bytes that is 4 * (18 / 3) + 1 = 25.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest, static_cast<int>(length));
    // The returned length leaves out the NUL, so the string shrinks from 25 to 24 characters.
    // Without this the trailing zero byte would break the comparison with the reported hash.
    out.resize(static_cast<std::size_t>(written));
    return out;
}

class GoogleFirebaseDataSetTest : public cloud_data_test::CloudDataTest {
protected:
    // A placement captured from a live tree, with Korean text so that the bytes are not plain ASCII.
    GoogleFirebaseDataSetTest() {
        engine::GameObject* root = engine::GameObject::Create("m-sg-12(Clone)");
        engine::GameObject* child = engine::GameObject::Create("풍선");
        child->transform()->SetParent(root->transform(), false);
        child->transform()->SetLocalPosition(engine::Vector3(0.25f, 1.0f, -0.5f));
        data_ = std::make_unique<BundleTransformData>(root->transform(), "m-sg-12.jpg");
    }

    // Uploads complete on the transport's worker; waits until count successes were logged.
    bool WaitForOutcomes(std::size_t count) {
        // Waits for at least count lines rather than exactly count, so one upload too many still
        // gets through to the exact check that follows. A count of 0 is met at once.
        return TickUntil([&] { return log_.Count(kSuccess) >= count; });
    }
    bool Stored(const std::string& objectPath) { return emulator().ReadObject(objectPath).has_value(); }

    // Held by pointer because the record can be built only after the constructor body has put the
    // tree together.
    std::unique_ptr<BundleTransformData> data_;
};

TEST_F(GoogleFirebaseDataSetTest, BothPlatformsGetIdenticalBytesAndEachUploadLogsTheMd5TheStorageReports) {
    // Taken once before the upload, as the reference for both stored documents and for the
    // expected hash.
    const std::string json = data_->ToJson();
    GoogleFirebaseDataSet::PutBundleTransformData("m-sg-12", *data_, TargetOS::BOTH);
    ASSERT_TRUE(WaitForOutcomes(2));

    const auto android = emulator().ReadObject(kAndroidDocument);
    const auto ios = emulator().ReadObject(kIosDocument);
    // Both reads must hold a value before they are dereferenced below.
    ASSERT_TRUE(android && ios);
    EXPECT_EQ(*android, json);
    EXPECT_EQ(*ios, json);
    EXPECT_NE(android->substr(0, 3), "\xEF\xBB\xBF") << "no byte order mark";

    const auto metadata = emulator().ObjectMetadata(kAndroidDocument);
    ASSERT_TRUE(metadata);
    const std::string md5 = Md5Base64(json);
    EXPECT_EQ(metadata->at("md5Hash").get<std::string>(), md5);
    EXPECT_EQ(log_.Count(kSuccess), 2u);
    // Both platforms store the same bytes, so the same hash line is expected twice, once per
    // upload.
    EXPECT_EQ(log_.Count("md5 hash = " + md5), 2u);
    // With BOTH the path lines carry a platform prefix, AOS or iOS. An upload for AOS alone logs
    // the line without a prefix, which the next test checks.
    EXPECT_TRUE(log_.Contains("zmt -- AOS UpLoad Json Path: gs://vellora-demo.appspot.com/" +
                              std::string(kAndroidDocument)));
    EXPECT_TRUE(log_.Contains("zmt -- iOS UpLoad Json Path: gs://vellora-demo.appspot.com/" +
                              std::string(kIosDocument)));
}

TEST_F(GoogleFirebaseDataSetTest, EachTargetWritesOnlyItsOwnFolders) {
    struct Case {
        TargetOS target;
        bool android;
        bool ios;
    };
    // The value 7 matches no named target. It must write nothing rather than fall back to one of
    // the platforms.
    const Case cases[] = {{TargetOS::AOS, true, false},
                          {TargetOS::IOS, false, true},
                          {TargetOS::BOTH, true, true},
                          {static_cast<TargetOS>(7), false, false}};
    const std::string list = R"({"TargetTransformDatas":[]})";
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.target));
        // Objects stay in the emulator from one round to the next. Without the deletion, the
        // Android files of the AOS round would make the IOS round fail.
        for (const char* path : {kAndroidDocument, kIosDocument, kAndroidList, kIosList})
            emulator().DeleteObject(path);
        log_.Clear();
        GoogleFirebaseDataSet::PutBundleTransformData("m-sg-12.json", *data_,
                                                      c.target);  // ".json" is not doubled
        GoogleFirebaseDataSet::PutImageTargetList(list, c.target);
        // Each round makes two calls, one for the placement and one for the list, and each call
        // uploads once per platform: 2 for AOS, 2 for IOS, 4 for BOTH and 0 for the value 7.
        expected = 2 * ((c.android ? 1 : 0) + (c.ios ? 1 : 0));
        ASSERT_TRUE(WaitForOutcomes(expected));
        // The wait above ends as soon as the expected count is reached, at once when it is 0.
        // These frames give a surplus upload time to show up in the log.
        player().RunFrames(5);
        EXPECT_EQ(log_.Count(kSuccess), expected);
        EXPECT_EQ(Stored(kAndroidDocument), c.android);
        EXPECT_EQ(Stored(kIosDocument), c.ios);
        EXPECT_EQ(Stored(kAndroidList), c.android);
        EXPECT_EQ(Stored(kIosList), c.ios);
        if (c.android) {
            EXPECT_EQ(emulator().ReadObject(kAndroidList), list);
        }
        if (c.target == TargetOS::AOS) {
            EXPECT_TRUE(log_.Contains("zmt -- UpLoad Json Path: gs://vellora-demo.appspot.com/" +
                                      std::string(kAndroidDocument)));
        }
    }
    // The loop does not delete this path, so a single check after it covers every round.
    EXPECT_FALSE(Stored("TransformData/android/SP/m-sg-12.json.json"));
}

TEST_F(GoogleFirebaseDataSetTest, AFailedUploadIsReportedAsAFailureAndTheOtherPlatformStillSucceeds) {
    // The fault answers one POST, whichever platform's comes first. The test therefore asserts no
    // fixed platform, but that one upload failed and one landed.
    emulator().faults().Add(cloud_data_test::AnswerOnce("/v0/b/*/o", 503, "POST"));
    std::vector<GoogleFirebaseDataSet::UploadReport> reports;
    const auto started = GoogleFirebaseDataSet::PutBundleTransformData(
        "m-sg-12", *data_, TargetOS::BOTH,
        [&](const GoogleFirebaseDataSet::UploadReport& report) { reports.push_back(report); });
    // This result says that the uploads were started; how each one ended comes through the
    // callback.
    ASSERT_TRUE(started) << started.error;
    // Waits on the reports and not on success lines, because the failed upload logs no success.
    ASSERT_TRUE(TickUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(log_.Count(kSuccess), 1u);
    // Each bool counts as 0 or 1, so a sum of 1 means exactly one document exists, on either
    // platform.
    EXPECT_EQ(Stored(kAndroidDocument) + Stored(kIosDocument), 1);
    EXPECT_TRUE(log_.ContainsSubstring("ServerError (503)"));
    // The one that failed says so, with the cloud's reason; the other carries the stored object's MD5.
    const auto failed = reports[0].stored ? reports[1] : reports[0];
    // Picks the opposite entry to the line above, since the order of the two reports is not fixed.
    const auto landed = reports[0].stored ? reports[0] : reports[1];
    ASSERT_FALSE(failed.stored);
    EXPECT_EQ(failed.stored.error.code, engine::ErrorCode::Refused);
    EXPECT_NE(failed.stored.error.message.find("503"), std::string::npos);
    EXPECT_FALSE(Stored(failed.objectPath));
    ASSERT_TRUE(landed.stored);
    EXPECT_TRUE(log_.Contains("md5 hash = " + *landed.stored)) << *landed.stored;
    EXPECT_TRUE(Stored(landed.objectPath));
}

TEST_F(GoogleFirebaseDataSetTest, NamesWithoutARegionCodeOrThatCouldLeaveTheirFolderUploadNothing) {
    // Each name breaks the rules in its own way: an unknown region code, a climb to the parent
    // folder, a separator inside the name, and a control character at the end.
    for (const char* name : {"m-xx-12", "../m-sg-12", "m-sg/12", "m-sg-12\r"}) {
        // PrintToString escapes the carriage return, so the trace of the last name stays readable.
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        int reported = 0;
        const auto started = GoogleFirebaseDataSet::PutBundleTransformData(
            name, *data_, TargetOS::BOTH, [&](const GoogleFirebaseDataSet::UploadReport&) { ++reported; });
        // The refusal comes back from the call itself, and the callback stays silent, so a caller
        // has to check this result and not wait for reports.
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error.code, engine::ErrorCode::BadInput);
        EXPECT_EQ(reported, 0);
    }
    // Gives a request sent by mistake time to reach the emulator before its absence is checked.
    player().RunFrames(5);
    EXPECT_TRUE(Requests("POST /v0/b/").empty());
    EXPECT_FALSE(log_.ContainsSubstring("UpLoad Json Path"));
}

}  // namespace
