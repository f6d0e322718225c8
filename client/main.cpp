// The game client: everything starts, plays and ends inside RunClient.
#include "client/fatal_error.h"
#include "client/velorin_app.h"

int main() {
    return velorin::RunClient(velorin::ShowFatalError);
}
