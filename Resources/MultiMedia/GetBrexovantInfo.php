<?php
// Shows when the live page on this site was last updated by the race
// software. Reads nothing from the visitor's request.
$page = __DIR__ . '/ZeruRudado.htm';
if (is_file($page)) {
    echo '<p class="updated">Live timing updated ' . htmlspecialchars(date('d M Y H:i:s', filemtime($page))) . '</p>';
} else {
    echo '<p class="updated">No live timing at the moment.</p>';
}
?>
