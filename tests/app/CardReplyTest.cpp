/*
 * Checks that a card reply is split at "|" into exactly ten fields, the last a photo in Base64,
 * and that a reply with another number of fields gives no result.
 */
#include <gtest/gtest.h>

#include <QList>

#include "CardReply.h"

namespace {

// The length 10 takes in the zero that ends the literal, so the photo also holds a zero byte.
const QByteArray kPhoto = QByteArray("\xff\xd8\xff\xe0 tiny", 10);

// Cuts the ten fields, or pads them with "extra", to make a reply of the wanted length.
QByteArray Reply(int fields, const QByteArray& photo = kPhoto.toBase64()) {
    QList<QByteArray> parts = {"张三", "男", "汉", "19800101", "北京市某路1号", "110101198001010011",
                               "某公安局", "20100101", "20300101", photo};
    while (parts.size() > fields) parts.removeLast();
    while (parts.size() < fields) parts.append("extra");
    return parts.join('|');
}

TEST(AppCardReply, CompleteReplyGivesAllTenFieldsAndThePhoto) {
    const auto holder = ParseCardReply(Reply(10));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->name, QStringLiteral("张三"));
    EXPECT_EQ(holder->gender, QStringLiteral("男"));
    EXPECT_EQ(holder->nation, QStringLiteral("汉"));
    EXPECT_EQ(holder->birth, "19800101");
    EXPECT_EQ(holder->address, QStringLiteral("北京市某路1号"));
    EXPECT_EQ(holder->idNumber, "110101198001010011");
    EXPECT_EQ(holder->office, QStringLiteral("某公安局"));
    EXPECT_EQ(holder->validFrom, "20100101");
    EXPECT_EQ(holder->validTo, "20300101");
    EXPECT_EQ(holder->photo, kPhoto);
}

TEST(AppCardReply, EmptyFieldsAreKept) {
    // Nine bars make ten empty fields, which is still a complete reply.
    const auto holder = ParseCardReply("|||||||||");
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->name.isEmpty());
    EXPECT_TRUE(holder->photo.isEmpty());
}

TEST(AppCardReply, FailuresAndMalformedRepliesGiveNothing) {
    // The split address turns ten parts into eleven, so the count alone rejects it.
    const QByteArray cases[] = {"", "0", "-1", "xx ReadCard error 5", Reply(9), Reply(11),
                                // a "|" inside the address shifts every later field
                                Reply(10).replace("某路", "某|路"), Reply(1)};
    for (const QByteArray& reply : cases) EXPECT_FALSE(ParseCardReply(reply)) << reply.constData();
}

}  // namespace
