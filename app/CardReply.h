/* The card-reading tool's reply line: ten "|"-separated UTF-8 fields (name,
 * gender, nation, birth date, address, ID number, issuing office, start and
 * end of validity, the photo as a Base64 image file), or "0" / "-1" when the
 * reader could not be opened or the card not read. */
#ifndef VEXO_APP_CARDREPLY_H
#define VEXO_APP_CARDREPLY_H

#include <QByteArray>
#include <QString>
#include <optional>

struct CardHolder {
    QString name, gender, nation, birth, address, idNumber, office;
    QString validFrom, validTo;
    QByteArray photo;  // the decoded image file; empty when the reply had none
};

/* The holder of a complete reply; nothing for a failure reply, an error text
 * or a reply that does not hold exactly ten fields (a field with a "|" inside
 * would shift all later fields). */
std::optional<CardHolder> ParseCardReply(const QByteArray& reply);

#endif
