// The phone's view of the race: the lanes of the track and every lap as the
// race program sends it over its WebSocket (port 8765 of the host this page
// came from; "?ws=PORT" names another port).
(function () {
  "use strict";
  var lanes = {};
  var laps = document.getElementById("laps");
  var status = document.getElementById("status");
  var port = new URLSearchParams(location.search).get("ws") || "8765";
  var host = location.hostname || "localhost";

  function text(el, value) { el.textContent = value; return el; }

  function cell(row, value, cls) {
    var td = text(document.createElement("td"), value);
    if (cls) td.className = cls;
    row.appendChild(td);
    return td;
  }

  function showLanes(config) {
    text(document.getElementById("track"), config.trackName || "Brexovant live");
    document.title = config.trackName || "Brexovant live";
    var body = document.querySelector("#lanes tbody");
    body.textContent = "";
    lanes = {};
    (config.lanes || []).forEach(function (lane) {
      var row = document.createElement("tr");
      var name = cell(row, "");
      var swatch = document.createElement("span");
      swatch.className = "swatch";
      swatch.style.background = lane.farve;
      name.appendChild(swatch);
      name.appendChild(document.createTextNode(lane.navn));
      lanes[String(lane.nr)] = {
        driver: cell(row, ""), laps: cell(row, "", "number"),
        last: cell(row, "", "number"), best: cell(row, "", "number"), bestTime: Infinity
      };
      row.id = "lane-" + lane.nr;
      body.appendChild(row);
    });
  }

  function showLap(lap) {
    var lane = lanes[String(lap.laneNumber)];
    if (lane) {
      text(lane.driver, lap.driver);
      text(lane.laps, lap.lap);
      text(lane.last, lap.time);
      var t = parseFloat(lap.time);
      if (lap.valid && t > 0 && t < lane.bestTime) { lane.bestTime = t; text(lane.best, lap.time); }
    }
    var item = text(document.createElement("li"),
                    "Lane " + lap.laneNumber + " " + lap.driver + " lap " + lap.lap + " " + lap.time);
    if (!lap.valid) item.className = "invalid";
    laps.insertBefore(item, laps.firstChild);
    while (laps.children.length > 50) laps.removeChild(laps.lastChild);
  }

  function connect() {
    var socket = new WebSocket("ws://" + host + ":" + port + "/");
    socket.onopen = function () { text(status, "Connected"); };
    socket.onmessage = function (event) {
      var message;
      try { message = JSON.parse(event.data); } catch (e) { return; }
      if (message.type === "lanes_config") showLanes(message);
      else if (message.type === "lap") showLap(message);
    };
    socket.onclose = function () {
      text(status, "Connection lost, trying again...");
      setTimeout(connect, 2000);
    };
  }
  connect();
}());
