// The `audit` state root for automated runs: follows balances, owned items and ad rewards from
// one read to the next and counts everything that became owned without a matching payment.
#pragma once

namespace game {

class PurchaseAudit {
public:
    // Registers the root. It advances on every read, so `always audit.unpaid == 0` checks every
    // frame: an item newly owned must be paid within one frame by a drop of its currency (coins,
    // gems) or by an ad reward; a payment not used within two seconds of frames is dropped.
    static void Register();
};

}  // namespace game
